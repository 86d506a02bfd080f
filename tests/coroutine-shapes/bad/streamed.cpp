// An existing list fed from a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    list << co_await source.next();
    co_return;
}
