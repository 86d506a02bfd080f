// An existing list fed from a co_await written on the next line.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    list.append(
        co_await source.next());
    co_return;
}
