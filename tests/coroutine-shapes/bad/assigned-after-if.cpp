// An assignment from a co_await after an if.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    if (list.isEmpty())
        got = co_await source.next();
    list.append(got);
    co_return;
}
