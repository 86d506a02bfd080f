// An existing object assigned from a co_await in the other arm of a conditional.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    got = list.isEmpty() ? 1 : co_await source.next();
    list.append(got);
    co_return;
}
