// Awaits into variables of their own, however the right-hand side is written.
QCoro::Task<int> shapes(Source &source, QList<int> &list)
{
    const int got = co_await source.next();
    int kept = co_await source.next();
    auto moved = std::move(co_await source.next());
    const int parenthesised = (co_await source.next());
    const int chosen = list.isEmpty() ? co_await source.next() : 1;
    const std::optional<QList<int>> many = co_await source.many();
    std::chrono::milliseconds gap = co_await source.gap(std::chrono::milliseconds(kGapMs));
    const auto [first, second] = co_await source.pair();
    const Holder holder = co_await self->source().take(std::move(list));
    const bool same = got == co_await source.next();
    const bool within = got <= co_await source.next() && got >= co_await source.next();
    const bool other = got != co_await source.next();
    list.append(got + kept + moved + parenthesised + chosen + gap.count() + first + second + holder.value);
    co_return same && within && other ? got : 0;
}
