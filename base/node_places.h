// Places: the references an editor keeps into a tree across the commands that change it (the
// caret's two ends, the saved caret, the node a mode works on, the selected object). The topmost
// node of a tree may keep a registry of the places bound to it. Wherever children leave a list of
// that tree (taken out, moved out, deleted), every bound place that names one of them, or a node
// inside one, is told before they leave, and moves to a node that stays or lets go: a bound place
// never names a node that left the tree, and so never one that was freed. A node moved within
// its list (CQNXMLNode::MoveChild, ReplaceChildren) does not leave it, and its places stay on it.
//
// Using them: an editor binds its places to the registry of the tree it edits (Bind; a place
// bound elsewhere leaves that registry first), reads them as pointers and sets them by
// assignment. A place copied is a plain reference, bound to nothing; a place assigned keeps its
// own binding. Unbound places, and places in trees without a registry, are plain pointers.
#pragma once

#include <list>
#include <vector>

class CQNXMLNode;
class CPlaceRegistry;

class CNodePlace {
public:
    CNodePlace() = default;
    explicit CNodePlace(CQNXMLNode* node) : m_node(node) {}
    // A copy names the same node, bound to nothing.
    CNodePlace(const CNodePlace& other) : m_node(other.m_node) {}
    // Names the other's node, keeping this place's binding.
    CNodePlace& operator=(const CNodePlace& other)
    {
        m_node = other.m_node;
        return *this;
    }
    // Leaves its registry.
    virtual ~CNodePlace();

    CQNXMLNode* Node() const { return m_node; }
    void Set(CQNXMLNode* node) { m_node = node; }
    void Clear() { m_node = nullptr; }
    // Bound to the registry (null: to none), leaving the one it was bound to.
    void Bind(CPlaceRegistry* registry);
    CPlaceRegistry* Registry() const { return m_registry; }

protected:
    // The named node, or a node below it, is one of the children first … last − 1 of parent,
    // which are about to leave it; the tree is still whole. By default the place lets go.
    virtual void Leaving(CQNXMLNode* parent, int first, int last);

private:
    friend class CPlaceRegistry;
    CQNXMLNode* m_node = nullptr;
    CPlaceRegistry* m_registry = nullptr;
};

// A place read and set as a pointer to the class its nodes have (the class derives from
// CQNXMLNode first, so a plain node pointer reaches it by a static cast).
template <class T>
class TNodePlace : public CNodePlace {
public:
    TNodePlace() = default;
    explicit TNodePlace(T* node) : CNodePlace(node) {}
    TNodePlace(const TNodePlace& other) = default;
    TNodePlace& operator=(const TNodePlace& other) = default;
    TNodePlace& operator=(T* node)
    {
        Set(node);
        return *this;
    }
    T* Get() const { return static_cast<T*>(Node()); }
    operator T*() const { return Get(); }  // NOLINT
    T* operator->() const { return Get(); }
};

// Places of a list (the answer fields selected together), bound alike. A node that leaves the tree
// leaves the list.
template <class T>
class TNodePlaceList {
public:
    void Bind(CPlaceRegistry* registry)
    {
        m_registry = registry;
        for (TNodePlace<T>& place : m_places)
            place.Bind(registry);
    }
    // Adds the node unless the list holds it.
    void Add(T* node)
    {
        if (node == nullptr || Contains(node))
            return;
        m_places.emplace_back(node);
        m_places.back().Bind(m_registry);
    }
    void Clear() { m_places.clear(); }
    bool Contains(const T* node) const
    {
        for (const TNodePlace<T>& place : m_places) {
            if (place.Get() == node)
                return true;
        }
        return false;
    }
    // The nodes still named, in the order they were added.
    std::vector<T*> Nodes() const
    {
        std::vector<T*> nodes;
        for (const TNodePlace<T>& place : m_places) {
            if (place.Get() != nullptr)
                nodes.push_back(place.Get());
        }
        return nodes;
    }
    template <class Predicate>
    void RemoveIf(Predicate predicate)
    {
        m_places.remove_if([&predicate](const TNodePlace<T>& place) { return place.Get() == nullptr || predicate(place.Get()); });
    }

private:
    std::list<TNodePlace<T>> m_places;
    CPlaceRegistry* m_registry = nullptr;
};

class CPlaceRegistry {
public:
    CPlaceRegistry() = default;
    // The places still bound let go of their nodes and are bound to nothing.
    ~CPlaceRegistry();
    CPlaceRegistry(const CPlaceRegistry&) = delete;
    CPlaceRegistry& operator=(const CPlaceRegistry&) = delete;

    // Called by the tree before children first … last − 1 of parent leave it: each place that
    // names one of them or a node inside one is told.
    void ChildrenLeaving(CQNXMLNode* parent, int first, int last);
    // Whether the node hangs in a tree whose topmost node keeps this registry.
    bool InTree(const CQNXMLNode* node) const;
    // The places bound, in the order they were bound.
    const std::vector<CNodePlace*>& Places() const { return m_places; }

private:
    friend class CNodePlace;
    std::vector<CNodePlace*> m_places;
};
