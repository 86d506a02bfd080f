// A braced temporary of a named type inside a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    const int got = co_await source.take(Holder{1});
    list.append(got);
    co_return;
}
