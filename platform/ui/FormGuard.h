#pragma once

#include "platform/core/ScopeGuards.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <exception>
#include <utility>

namespace th {

/// Owns a form made for one call (a dialog shown modally, a form that prints once) and frees it
/// through TForm::Free when the scope ends, unless `release()` handed it on. Free, not delete:
/// it runs FormDestroy and OnDestroy and takes an MDI child's frame along.
///
/// The form may free itself while the guard holds it (a caFree close); the guard then does
/// nothing. A Free that throws while the scope is left through an exception is logged and
/// dropped, so the first failure propagates.
template <class Form> class FormGuard
{
public:
    explicit FormGuard(Form *form) : m_form(form), m_uncaught(std::uncaught_exceptions()) {}
    FormGuard(const FormGuard &) = delete;
    FormGuard &operator=(const FormGuard &) = delete;
    ~FormGuard() noexcept(false)
    {
        if (m_form)
            runScopeCleanup(m_uncaught, [this] { freeNow(); });
    }

    /// The form, or nullptr once it is gone or released.
    Form *get() const { return m_form.data(); }
    Form *operator->() const { return m_form.data(); }
    /// True while the guard still holds a living form.
    explicit operator bool() const { return !m_form.isNull(); }

    /// Hands the form over; the guard no longer frees it.
    Form *release() { return std::exchange(m_form, nullptr).data(); }
    /// Frees the form now instead of at the end of the scope.
    void freeNow()
    {
        if (Form *form = std::exchange(m_form, nullptr).data())
            form->Free();
    }

private:
    QPointer<Form> m_form;
    int m_uncaught;
};

} // namespace th
