#pragma once
// Every handler the windows connect to a signal runs inside one guard: an
// exception it throws is shown by the program-wide error report right there,
// and never unwinds through Qt's signal frames. HarvelleApplication::notify
// still catches whatever escapes an event handler, as a last resort.

#include <QObject>
#include <QWidget>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/qt/Dialogs.h"

namespace harvelle::ui {

namespace detail {

inline QWidget* WindowFor(QObject* receiver) {
    for (QObject* o = receiver; o != nullptr; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            return w->window();
        }
    }
    return nullptr;
}

// Calls `handler` with the signal's arguments when it takes them, otherwise
// with none (a button's handler ignores clicked's checked flag).
template <typename Receiver, typename Handler, typename... Args>
void Invoke(Receiver* receiver, Handler& handler, Args&&... args) {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        if constexpr (std::is_invocable_v<Handler, Receiver*, Args...>) {
            std::invoke(handler, receiver, std::forward<Args>(args)...);
        } else {
            std::invoke(handler, receiver);
        }
    } else if constexpr (std::is_invocable_v<Handler&, Args...>) {
        handler(std::forward<Args>(args)...);
    } else {
        handler();
    }
}

}  // namespace detail

// `handler` wrapped in the guard; the error report's box belongs to the
// receiver's window.
template <typename Receiver, typename Handler>
auto Guarded(Receiver* receiver, Handler handler) {
    return [receiver, handler](auto&&... args) mutable {
        try {
            detail::Invoke(receiver, handler, std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            ReportError(detail::WindowFor(receiver), e);
        } catch (...) {
            ReportError(detail::WindowFor(receiver), QStringLiteral("予期しないエラーが発生しました。"));
        }
    };
}

// QObject::connect for the program's own handlers: a member function of the
// receiver or any callable, run inside the guard. Qt's own slots (reject,
// close, quit) are connected directly.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection On(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
    return QObject::connect(sender, signal, receiver, Guarded(receiver, std::move(handler)));
}

}  // namespace harvelle::ui
