#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace kit {

// Views by nib name, from the same kind of registry as the storyboards' screens. Loading builds the
// nib's top-level views anew each time and hands them, unparented, to the caller.
class Nib {
public:
    using Factory = std::function<QList<QWidget *>()>;

    static void registerNib(const QString &name, Factory factory);
    // A nib whose one top-level view is a T made with its default constructor.
    template <class T>
    static void registerNib(const QString &name)
    {
        registerNib(name, []() -> QList<QWidget *> { return {new T}; });
    }
    static void unregisterNib(const QString &name);
    static bool exists(const QString &name);
    // Empty when no nib of that name is known.
    static QList<QWidget *> load(const QString &name);
    // The first top-level view when it is a T; anything else is discarded and null returned.
    template <class T>
    static T *loadFirst(const QString &name)
    {
        const QList<QWidget *> views = load(name);
        T *first = views.isEmpty() ? nullptr : qobject_cast<T *>(views.first());
        for (QWidget *v : views)
            if (v != first)
                delete v;
        return first;
    }
    // The nib's first view as a T, else a new T: the owner works whether or not the nib is known.
    template <class T>
    static T *loadOrMake(const QString &name)
    {
        if (T *view = loadFirst<T>(name))
            return view;
        return new T;
    }
};

} // namespace kit
