#pragma once

#include "core/signal.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>

// A value that tells its observers when it changes. Setting the value it already holds notifies
// nobody.
template <typename T> class Observable {
public:
    explicit Observable(T initial = T{})
        : _value(std::move(initial)) {}

    const T& value() const { return _value; }
    void set(T value) {
        if (_value == value)
            return;
        _value = std::move(value);
        _changed.notify(_value);
    }
    [[nodiscard]] Subscription observe(typename Signal<T>::Callback callback) const {
        return _changed.connect(std::move(callback));
    }

private:
    T _value;
    mutable Signal<T> _changed;
};

// What changed in an observable list, so that a view can follow it without rebuilding: `count`
// entries appended at `index`, the entry at `index` replaced or removed, or everything reset.
struct ListChange {
    enum class Kind { Append, Replace, Remove, Reset };
    Kind kind;
    qsizetype index = 0;
    qsizetype count = 0;
};

// A list that tells its observers about every change, after it has been made.
template <typename T> class ObservableList {
public:
    const QList<T>& items() const { return _items; }
    qsizetype size() const { return _items.size(); }
    bool isEmpty() const { return _items.isEmpty(); }
    const T& at(qsizetype index) const { return _items.at(index); }

    void append(T item) {
        _items.append(std::move(item));
        _changed.notify(ListChange{ListChange::Kind::Append, _items.size() - 1, 1});
    }
    void append(const QList<T>& items) {
        if (items.isEmpty())
            return;
        const qsizetype first = _items.size();
        _items.append(items);
        _changed.notify(ListChange{ListChange::Kind::Append, first, items.size()});
    }
    void replace(qsizetype index, T item) {
        _items.replace(index, std::move(item));
        _changed.notify(ListChange{ListChange::Kind::Replace, index, 1});
    }
    void removeAt(qsizetype index) {
        _items.removeAt(index);
        _changed.notify(ListChange{ListChange::Kind::Remove, index, 1});
    }
    void reset(QList<T> items = {}) {
        _items = std::move(items);
        _changed.notify(ListChange{ListChange::Kind::Reset, 0, _items.size()});
    }
    void clear() { reset(); }
    // Tells the observers to read everything again, without a change of content.
    void refresh() { _changed.notify(ListChange{ListChange::Kind::Reset, 0, _items.size()}); }

    [[nodiscard]] Subscription observe(typename Signal<ListChange>::Callback callback) const {
        return _changed.connect(std::move(callback));
    }

private:
    QList<T> _items;
    mutable Signal<ListChange> _changed;
};

// A set that keeps the order in which its members were added. Meant for small sets (a handful
// of filter entries), so membership is a plain scan.
template <typename T> class ObservableSet {
public:
    const QList<T>& items() const { return _items; }
    qsizetype size() const { return _items.size(); }
    bool isEmpty() const { return _items.isEmpty(); }
    bool contains(const T& value) const { return _items.contains(value); }

    bool add(T value) {
        if (contains(value))
            return false;
        _items.append(std::move(value));
        _changed.notify(_items);
        return true;
    }
    bool remove(const T& value) {
        if (!_items.removeOne(value))
            return false;
        _changed.notify(_items);
        return true;
    }
    // Always notifies, also when already empty: a "clear" is a request to redraw the filter.
    void clear() {
        _items.clear();
        _changed.notify(_items);
    }

    [[nodiscard]] Subscription observe(typename Signal<QList<T>>::Callback callback) const {
        return _changed.connect(std::move(callback));
    }

private:
    QList<T> _items;
    mutable Signal<QList<T>> _changed;
};

// A map whose observers learn which key changed; an empty key list means everything may have.
template <typename K, typename V> class ObservableMap {
public:
    const QHash<K, V>& items() const { return _items; }
    qsizetype size() const { return _items.size(); }
    bool contains(const K& key) const { return _items.contains(key); }
    V value(const K& key, const V& fallback = V{}) const { return _items.value(key, fallback); }

    void insert(const K& key, V value) {
        const auto it = _items.constFind(key);
        if (it != _items.cend() && *it == value)
            return;
        _items.insert(key, std::move(value));
        _changed.notify(QList<K>{key});
    }
    bool remove(const K& key) {
        if (_items.remove(key) == 0)
            return false;
        _changed.notify(QList<K>{key});
        return true;
    }
    void clear() {
        if (_items.isEmpty())
            return;
        _items.clear();
        _changed.notify(QList<K>{});
    }

    [[nodiscard]] Subscription observe(typename Signal<QList<K>>::Callback callback) const {
        return _changed.connect(std::move(callback));
    }

private:
    QHash<K, V> _items;
    mutable Signal<QList<K>> _changed;
};
