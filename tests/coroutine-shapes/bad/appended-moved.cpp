// An existing list fed from a co_await through a member function, moved.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    list.insert(0, std::move(co_await source.next()));
    co_return;
}
