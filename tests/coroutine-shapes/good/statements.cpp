// Awaits that feed nothing: tests, plain statements, returns.
QCoro::Task<bool> shapes(Source &source, QList<int> &list)
{
    if (!co_await source.ready())
        co_return false;
    if (co_await source.ready() && !list.isEmpty()) {
        co_await source.flush();
    }
    while (co_await source.ready())
        list.clear();
    co_await source.delay(std::chrono::seconds(2));
    co_await self->apply(std::move(list), source.memoryAskedAtMs());
    co_await nextEmission(source.data(), &Source::changed, std::chrono::seconds(1));
    for (const int n : list)
        co_await source.put(n);
    switch (list.size()) {
    case 0:
        co_await source.flush();
        break;
    default:
        break;
    }
    const QList<int> seen{co_await source.next(), 2};
    list.append(seen.first());
    co_return co_await source.ready();
}
