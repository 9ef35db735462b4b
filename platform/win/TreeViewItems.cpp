/*
 * Keeps the tree view's nodes: each is owned by a map keyed by an id that only grows, and is
 * linked into a doubly linked sibling list whose ends hang on its parent, or on firstRoot_ and
 * lastRoot_ for the roots. Insert, Erase and SortChildren relink nodes and then call Invalidate.
 * The next Rows call walks the expanded part of the tree again, rebuilds the flat list of visible
 * rows and stamps each listed node with its index. RowOf trusts that stamp only while the cached
 * list still holds the node at that index.
 */
#include "platform/win/TreeViewItems.h"

#include <algorithm>

namespace parch::win {

constexpr UINT kTreeExpandedState = 0x0020;  // TVIS_EXPANDED

TreeNode* TreeViewItems::Find(std::uintptr_t id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// Splices node in after `after`, or at the head when `after` is null, then fixes both neighbours
// or the parent's end pointers; node must be unlinked and `after` a child of parent. With children
// A,B: after = A gives A,N,B, and after = null gives N,A,B.
void TreeViewItems::Link(TreeNode* node, TreeNode* parent, TreeNode* after) {
    node->parent = parent;
    node->previous = after;
    node->next = after ? after->next : FirstOf(parent);
    if (node->previous)
        node->previous->next = node;
    else
        FirstOf(parent) = node;
    if (node->next)
        node->next->previous = node;
    else
        LastOf(parent) = node;
}

// Only the sibling links change: parent and the node's own children stay, so the detached subtree
// is intact and can be linked again.
void TreeViewItems::Unlink(TreeNode* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        FirstOf(node->parent) = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        LastOf(node->parent) = node->previous;
    node->next = node->previous = nullptr;
}

TreeNode* TreeViewItems::Insert(TreeNode* parent, TreeNode* after) {
    auto owned = std::make_unique<TreeNode>();
    TreeNode* node = owned.get();
    node->id = nextId_;
    // Ids go 0x100, 0x110, 0x120 and so on and are never handed out twice, so Find on an erased
    // node's id returns null.
    nextId_ += 0x10;
    node->level = parent ? parent->level + 1 : 0;
    nodes_.emplace(node->id, std::move(owned));
    Link(node, parent, after);
    Invalidate();
    return node;
}

void TreeViewItems::Erase(TreeNode* node, const std::function<void(TreeNode&)>& each) {
    // Iteratively, children first: deep trees must not exhaust the stack.
    std::vector<TreeNode*> order;
    // pending is a stack, so order lists every node before its descendants; walking it backwards
    // at the end gives children before parents.
    std::vector<TreeNode*> pending{node};
    while (!pending.empty()) {
        TreeNode* n = pending.back();
        pending.pop_back();
        order.push_back(n);
        for (TreeNode* c = n->first; c; c = c->next) pending.push_back(c);
    }
    // Out of the tree and out of reach by handle before anyone hears of them: whoever is told
    // may change the tree meanwhile, but can no longer touch (or free) these nodes.
    Unlink(node);
    rows_.clear();  // it may hold the nodes about to go
    Invalidate();
    // Ownership moves into doomed, so the nodes stay allocated while `each` runs and are freed
    // only when Erase returns.
    std::vector<std::unique_ptr<TreeNode>> doomed;
    doomed.reserve(order.size());
    for (TreeNode* n : order) {
        auto found = nodes_.find(n->id);
        doomed.push_back(std::move(found->second));
        nodes_.erase(found);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) each(**it);
}

void TreeViewItems::SortChildren(TreeNode* parent, bool recurse,
                                 const std::function<bool(const TreeNode&, const TreeNode&)>& less) {
    std::vector<TreeNode*> parents{parent};
    while (!parents.empty()) {
        TreeNode* p = parents.back();
        parents.pop_back();
        std::vector<TreeNode*> children;
        for (TreeNode* c = FirstOf(p); c; c = c->next) children.push_back(c);
        std::stable_sort(children.begin(), children.end(), [&](TreeNode* a, TreeNode* b) { return less(*a, *b); });
        // Both ends are cleared so that linking each sorted child after the previous one rebuilds
        // the list from empty, in the sorted order.
        FirstOf(p) = LastOf(p) = nullptr;
        TreeNode* after = nullptr;
        for (TreeNode* c : children) {
            Link(c, p, after);
            after = c;
            // Only children that have children of their own are queued, so recursion covers the
            // whole subtree without visiting leaves twice.
            if (recurse && c->first) parents.push_back(c);
        }
    }
    Invalidate();
}

bool TreeViewItems::IsAncestor(const TreeNode* ancestor, const TreeNode* node) const {
    // The walk starts at the parent, so a node is not its own ancestor; a null node has none.
    for (const TreeNode* p = node ? node->parent : nullptr; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

bool TreeViewItems::IsShown(const TreeNode* node) const {
    for (const TreeNode* p = node->parent; p; p = p->parent)
        if (!(p->state & kTreeExpandedState)) return false;
    return true;
}

const std::vector<TreeNode*>& TreeViewItems::Rows() {
    if (rowsValid_) return rows_;
    rows_.clear();
    // Pre-order walk without recursion: go down into an expanded node that has children, or else
    // climb until a node has a next sibling. Roots R1 (expanded, children C1 and C2) and R2 give
    // rows R1, C1, C2, R2.
    TreeNode* n = firstRoot_;
    while (n) {
        n->row = static_cast<int>(rows_.size());
        rows_.push_back(n);
        if ((n->state & kTreeExpandedState) && n->first) {
            n = n->first;
            continue;
        }
        while (n && !n->next) n = n->parent;
        if (n) n = n->next;
    }
    rowsValid_ = true;
    return rows_;
}

int TreeViewItems::RowOf(TreeNode* node) {
    const auto& rows = Rows();
    // A node hidden since keeps its old index: it counts only where it still stands.
    if (!node || node->row < 0 || node->row >= static_cast<int>(rows.size())) return -1;
    return rows[static_cast<std::size_t>(node->row)] == node ? node->row : -1;
}

}  // namespace parch::win
