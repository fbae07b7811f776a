#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

// Components owned by one widget but drawn in another. The form designer's owner (through which a
// component is found by name) and parent (in which it is drawn) can differ, as for the own status
// panels: shown in the header bar headerBar, found through the board area boardArea. A Qt widget is
// drawn inside its QObject parent, so the owner keeps a named link object instead.
namespace tavorin {

namespace detail {
inline const char* const kOwnedComponentProperty = "tavorinOwnedComponent";
} // namespace detail

// Makes component findable by its object name through owner. The link goes away with the
// component; set the object name first.
inline void setComponentOwner(QWidget* component, QObject* owner) {
    auto* link = new QObject(owner);
    link->setObjectName(component->objectName());
    link->setProperty(detail::kOwnedComponentProperty,
                      QVariant::fromValue(QPointer<QWidget>(component)));
    QObject::connect(component, &QObject::destroyed, link, &QObject::deleteLater);
}

// The component named `name` among owner's direct children and the components it owns elsewhere;
// null when there is none of type T.
template <typename T> T* findComponent(const QObject* owner, const QString& name) {
    if (!owner)
        return nullptr;
    const QList<QObject*> candidates =
        owner->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly);
    for (QObject* candidate : candidates) {
        if (T* found = qobject_cast<T*>(candidate))
            return found;
        const QVariant linked = candidate->property(detail::kOwnedComponentProperty);
        if (linked.isValid()) {
            if (T* found = qobject_cast<T*>(linked.value<QPointer<QWidget>>().data()))
                return found;
        }
    }
    return nullptr;
}

} // namespace tavorin
