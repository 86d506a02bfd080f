// An existing list fed from a co_await through a member function.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    list.append(co_await source.next());
    co_return;
}
