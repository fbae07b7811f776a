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

// Where the failed work came from: something the user did, or a timer's tick (the board's
// refresh), whose repeated report that a Jet program holds the file is shown only once.
enum class ReportOrigin { Action, Timer };

// Shows the default error report for the exception in flight; call it from a catch block.
// The report's window is the active modal dialog or window, so it stays in front of it.
void reportCurrentException(ReportOrigin origin = ReportOrigin::Action);

// Runs body; an exception leaving it goes to the default error report. True when body ended
// normally.
template <typename Body>
bool runReportingErrors(Body&& body, ReportOrigin origin = ReportOrigin::Action) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        reportCurrentException(origin);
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
//   connect(button, &QAbstractButton::clicked, this, guarded(this, &EmployeeEditor::btn_1Click));
//   connect(panel, &ui::StyledPanel::clicked, this, guarded([this, name] { ... }));
// A timer's handler passes ReportOrigin::Timer.
template <typename Handler>
auto guarded(Handler handler, ReportOrigin origin = ReportOrigin::Action) {
    return [handler = std::move(handler), origin](auto&&... signalArguments) mutable {
        auto arguments = std::forward_as_tuple(signalArguments...);
        runReportingErrors(
            [&] { detail::callWithMostArguments<sizeof...(signalArguments)>(handler, arguments); },
            origin);
    };
}

template <typename Object, typename Method>
auto guarded(Object* object, Method method, ReportOrigin origin = ReportOrigin::Action) {
    static_assert(std::is_member_function_pointer_v<Method>);
    return guarded(
        [object,
         method](auto&&... arguments) -> decltype(std::invoke(method, object, arguments...)) {
            return std::invoke(method, object, arguments...);
        },
        origin);
}

} // namespace tavorin
