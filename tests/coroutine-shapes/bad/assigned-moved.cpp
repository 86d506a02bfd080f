// An existing object assigned from a co_await inside std::move.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    got = std::move(co_await source.next());
    list.append(got);
    co_return;
}
