#pragma once

#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The edge between the program's handlers and Qt: no exception may leave a handler into a Qt
// frame (Qt for Windows is often built without exception support, and a throw through a signal
// emission is undefined everywhere). Every handler connected to a signal is wrapped in
// guarded(...), which runs it and shows the default error report for what it throws; the
// handler's operation ends where it threw and the program goes on.

namespace tavorin {

// The text the default error report shows: a DatabaseError's German text, else the exception's
// own message.
QString errorReportText(const std::exception& error);

// Shows the default error report for the exception in flight; call it from a catch block.
// The report's window is the active modal dialog or window, so it stays in front of it.
void reportCurrentException();

// Runs body; an exception leaving it goes to the default error report. True when body ended
// normally.
template <typename Body> bool runReportingErrors(Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception&) {
        reportCurrentException();
        return false;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

namespace detail {

// Calls handler with the first N of the signal's arguments: as Qt does, a handler may take
// fewer arguments than the signal has (clicked(bool) to a handler without arguments).
template <typename Call, typename Tuple, std::size_t... I>
void callWithLeading(Call& call, Tuple& arguments, std::index_sequence<I...>) {
    std::invoke(call, std::get<I>(arguments)...);
}

template <typename Call, typename Tuple, std::size_t... I>
constexpr bool invocableWithLeading(std::index_sequence<I...>) {
    return std::is_invocable_v<Call&, std::tuple_element_t<I, Tuple>&...>;
}

template <std::size_t N, typename Call, typename Tuple>
void callWithMostArguments(Call& call, Tuple& arguments) {
    if constexpr (invocableWithLeading<Call, Tuple>(std::make_index_sequence<N>{}))
        callWithLeading(call, arguments, std::make_index_sequence<N>{});
    else if constexpr (N > 0)
        callWithMostArguments<N - 1>(call, arguments);
    else
        static_assert(N > 0, "the handler cannot take the signal's arguments");
}

} // namespace detail

// A handler for connect() that reports instead of throwing:
//   connect(button, &QAbstractButton::clicked, this, guarded(this, &TForm4::btn_1Click));
//   connect(panel, &ui::StyledPanel::clicked, this, guarded([this, name] { ... }));
template <typename Handler> auto guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... signalArguments) mutable {
        auto arguments = std::forward_as_tuple(signalArguments...);
        runReportingErrors(
            [&] { detail::callWithMostArguments<sizeof...(signalArguments)>(handler, arguments); });
    };
}

template <typename Object, typename Method> auto guarded(Object* object, Method method) {
    static_assert(std::is_member_function_pointer_v<Method>);
    return guarded([object, method](
                       auto&&... arguments) -> decltype(std::invoke(method, object, arguments...)) {
        return std::invoke(method, object, arguments...);
    });
}

} // namespace tavorin
