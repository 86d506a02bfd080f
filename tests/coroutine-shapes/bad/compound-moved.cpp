// An existing object added to from a co_await inside a call.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int sum = 0;
    sum += std::move(co_await source.next());
    list.append(sum);
    co_return;
}
