// An existing object added to from a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int sum = 0;
    sum += co_await source.next();
    list.append(sum);
    co_return;
}
