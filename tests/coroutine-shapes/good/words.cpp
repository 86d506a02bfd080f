// The bad shapes told of in comments and texts are not code:
// result = co_await f(); list.append(co_await f()); co_await f({1, 2});
/* x = std::move(co_await f()); list << co_await f(); */
QCoro::Task<> shapes(Source &source, QList<int> &list)
{
    const QString said = QStringLiteral("x = co_await f(); list.append(co_await f({1}));");
    const char brace = '{';
    const char semicolon = ';';
    const int got = co_await source.next();
    list.append(got + said.size() + brace + semicolon + 1'000'000);
    co_return;
}
