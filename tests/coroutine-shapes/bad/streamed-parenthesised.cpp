// An existing list fed from a co_await in parentheses.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    list << 1 << (co_await source.next());
    co_return;
}
