// An assignment from a co_await after a case label.
QCoro::Task<> shape(Source &source, QList<int> &list)
{
    int got = 0;
    switch (list.size()) {
    case 0:
        got = co_await source.next();
        break;
    default:
        break;
    }
    list.append(got);
    co_return;
}
