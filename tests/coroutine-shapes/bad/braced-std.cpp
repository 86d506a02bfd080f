// A braced standard container inside a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    const int got = co_await source.sum(std::vector<int>{1, 2});
    list.append(got);
    co_return;
}
