#include "platform/gdi/GdiObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace parch {

// The process-wide table of live objects. Objects may be created and used on worker threads
// (page rendering), so every access is under one lock.
class GdiHandleTable {
public:
    // Never destroyed: objects in other static storage may still release handles at exit.
    static GdiHandleTable& Instance() {
        static GdiHandleTable* table = new GdiHandleTable;
        return *table;
    }

    GdiObject* Adopt(std::unique_ptr<GdiObject> object) {
        if (!object) return nullptr;
        GdiObject* handle = object.get();
        std::lock_guard lock(mutex_);
        ++live_[KindIndex(handle)];
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    GdiObject* Resolve(const void* handle) {
        if (!handle) return nullptr;
        // Painting resolves the same few handles over and over (the context, its bitmap, its
        // font and brush): the thread's recent answers stand while no object has left the
        // table since they were looked up.
        thread_local RecentlyResolved recent;
        const std::uint64_t removals = removals_.load(std::memory_order_acquire);
        if (recent.removals != removals) {
            recent.Forget();
            recent.removals = removals;
        } else if (GdiObject* known = recent.Find(handle)) {
            return known;
        }
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;  // not kept: a new object may come to live there
        recent.Keep(handle, it->second.get());
        return it->second.get();
    }

    // Frees the object now, or when its last selection goes; stock objects stay.
    bool Delete(const void* handle) {
        std::unique_ptr<GdiObject> doomed;
        {
            std::lock_guard lock(mutex_);
            auto it = objects_.find(handle);
            if (it == objects_.end()) return false;
            GdiObject* object = it->second.get();
            if (object->stock_) return true;
            if (object->selections_.load(std::memory_order_acquire) > 0) {
                object->deletePending_ = true;
                return true;
            }
            --live_[KindIndex(object)];
            doomed = std::move(it->second);
            Remove(it);
        }
        return true;  // `doomed` is destroyed outside the lock: a context releases its objects
    }

    // Selections are counted without the lock; the last release takes it, as Delete may have
    // left the object to it meanwhile.
    void Retain(GdiObject* object) { object->selections_.fetch_add(1, std::memory_order_relaxed); }

    void Release(GdiObject* object) {
        if (object->selections_.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
        std::unique_ptr<GdiObject> doomed;
        {
            std::lock_guard lock(mutex_);
            if (!object->deletePending_ || object->selections_.load(std::memory_order_acquire) > 0) return;
            auto it = objects_.find(object);
            if (it != objects_.end()) {
                --live_[KindIndex(object)];
                doomed = std::move(it->second);
                Remove(it);
            }
        }
    }

    void MarkStock(GdiObject* object) {
        std::lock_guard lock(mutex_);
        if (!object->stock_) --live_[KindIndex(object)];
        object->stock_ = true;
    }

    GdiObjectCounts LiveCounts() {
        std::lock_guard lock(mutex_);
        return live_;
    }

private:
    using Table = std::unordered_map<const void*, std::unique_ptr<GdiObject>>;
    // The last few handles a thread resolved, valid while `removals` is the table's count.
    struct RecentlyResolved {
        static constexpr std::size_t kSlots = 8;
        std::uint64_t removals = 0;
        const void* handles[kSlots] = {};
        GdiObject* objects[kSlots] = {};
        std::size_t next = 0;

        GdiObject* Find(const void* handle) const {
            for (std::size_t i = 0; i < kSlots; ++i)
                if (handles[i] == handle) return objects[i];
            return nullptr;
        }
        void Keep(const void* handle, GdiObject* object) {
            handles[next] = handle;
            objects[next] = object;
            next = (next + 1) % kSlots;
        }
        void Forget() {
            for (const void*& handle : handles) handle = nullptr;
        }
    };

    static std::size_t KindIndex(const GdiObject* object) { return static_cast<std::size_t>(object->kind_); }
    // Under the lock. Every thread's last answer goes stale: a new object may take the address.
    void Remove(Table::iterator it) {
        objects_.erase(it);
        removals_.fetch_add(1, std::memory_order_release);
    }

    std::mutex mutex_;
    Table objects_;
    std::atomic<std::uint64_t> removals_{0};
    GdiObjectCounts live_{};  // stock objects left out
};

GdiObject* AdoptGdiObjectBase(std::unique_ptr<GdiObject> object) {
    return GdiHandleTable::Instance().Adopt(std::move(object));
}

GdiObject* ResolveGdiObject(const void* handle) {
    return GdiHandleTable::Instance().Resolve(handle);
}

GdiObject* ResolveGdiObject(const void* handle, GdiObjectKind kind) {
    GdiObject* object = ResolveGdiObject(handle);
    return object && object->Kind() == kind ? object : nullptr;
}

void RetainSelection(GdiObject* object) {
    if (object) GdiHandleTable::Instance().Retain(object);
}

void ReleaseSelection(GdiObject* object) {
    if (object) GdiHandleTable::Instance().Release(object);
}

void MarkStockObject(GdiObject* object) {
    if (object) GdiHandleTable::Instance().MarkStock(object);
}

GdiObjectCounts LiveGdiObjectCounts() {
    return GdiHandleTable::Instance().LiveCounts();
}

std::size_t LiveGdiObjectCount(GdiObjectKind kind) {
    return LiveGdiObjectCounts()[static_cast<std::size_t>(kind)];
}

bool DestroyGdiObject(GdiObject* object) {
    return GdiHandleTable::Instance().Delete(object);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* live = ResolveGdiObject(object);
    // Contexts go through DeleteDC.
    if (!live || live->Kind() == GdiObjectKind::DeviceContext) return 0;
    return DestroyGdiObject(live) ? 1 : 0;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    GdiObject* live = ResolveGdiObject(object);
    if (!live || size < 0) return 0;
    return live->Describe(buffer ? size : 0, buffer);
}

DWORD GetObjectType(HGDIOBJ object) {
    GdiObject* live = ResolveGdiObject(object);
    return live ? live->ObjectType() : 0;
}

}  // namespace parch
