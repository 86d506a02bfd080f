// A member of an existing object assigned from a co_await.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    Holder holder;
    holder.value = co_await source.next();
    list.append(holder.value);
    co_return;
}
