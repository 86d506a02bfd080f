// A lambda with arguments inside a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    const int got = co_await source.with([](int n) -> int { return n + 1; });
    list.append(got);
    co_return;
}
