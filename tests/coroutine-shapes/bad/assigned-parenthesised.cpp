// An existing object assigned from a co_await in parentheses.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    got = (co_await source.next());
    list.append(got);
    co_return;
}
