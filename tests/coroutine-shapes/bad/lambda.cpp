// A lambda inside a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    const int got = co_await source.with([&list] { return list.size(); });
    list.append(got);
    co_return;
}
