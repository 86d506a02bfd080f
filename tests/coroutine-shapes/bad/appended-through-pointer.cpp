// An existing list fed from a co_await through a pointer.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    QList<int> *to = &list;
    to->append(co_await source.next());
    co_return;
}
