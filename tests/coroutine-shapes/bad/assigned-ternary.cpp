// An existing object assigned from a co_await in a conditional.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    got = list.isEmpty() ? co_await source.next() : 1;
    list.append(got);
    co_return;
}
