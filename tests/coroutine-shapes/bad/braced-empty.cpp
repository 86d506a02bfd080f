// An empty braced value inside a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    const int got = co_await source.take({});
    list.append(got);
    co_return;
}
