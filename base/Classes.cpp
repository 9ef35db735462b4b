/*
 * Implements the component model: class names from run-time type info, persistent assignment
 * through Assign and AssignTo, and components that own a list of children, keep two-way
 * free-notification links and pass insert and remove notices down their owner tree. Ownership
 * changes go through InsertComponent and RemoveComponent, which call the private Insert and Remove
 * to keep owner_ and the owner's list in step. The destructor marks its tree as destroying, tells
 * every free-notification partner, frees owned components last first, and then leaves its own
 * owner. TComponentLoader flags components as being read and calls Loaded on them in Finish, using
 * a watch component to forget those destroyed meanwhile.
 */
#include "base/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Lists.h"

namespace parch {

namespace {

bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Empty names and names starting with a digit fail: "Edit1" passes, "1Edit" and "Edit-1" do not.
bool IsValidIdent(std::string_view name) {
    if (name.empty() || !IsIdentifierStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [](char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); });
}

// Removes only the first occurrence; an absent item leaves the list unchanged.
template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

// A function-local static exists by the first call, whatever order static objects are initialised
// in.
TApplicationExceptionHandler& ExceptionHandler() {
    static TApplicationExceptionHandler handler;
    return handler;
}

}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler handler) {
    ExceptionHandler() = std::move(handler);
}

void HandleEventException(TObject* sender) {
    // The bare throw rethrows the exception being handled, so this must run inside a catch block.
    if (!ExceptionHandler()) throw;
    ExceptionHandler()(sender);
}

std::string TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // Falls back to the mangled name if demangling fails; then only the text after the last "::"
    // is kept, so "parch::TComponent" becomes "TComponent".
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TPersistent::Assign(const TPersistent* source) {
    // AssignError never returns, so a null source never reaches the call below.
    if (!source) AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
    std::string from = source ? source->ClassName() : "nil";
    // Assigning a TCollection to a TComponent gives "Cannot assign a TCollection to a TComponent";
    // a null source reads "nil".
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* owner) {
    // The owner's Notification(opInsert) reaches this object while it is still only a TComponent,
    // its derived parts not yet built.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marking the tree first lets every handler run below see csDestroying on this component and
    // its children.
    Destroying();
    // Everyone who asked to hear of this component's end hears of it now.
    while (!freeNotifies_.empty()) {
        // Popped before the calls, so each partner is handled once; the reverse link is dropped
        // before the partner hears of the removal.
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        other->DropFreeNotifier(this);
        other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    // RemoveComponent sends opRemove through the owner, which passes it down the owner's other
    // children.
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) ListIndexError(index);
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // An empty name never matches, since many unnamed components may share one owner.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // Already owned here: nothing happens, so inserting twice keeps a single entry.
    if (!component || component->owner_ == this) return;
    // The name check comes before detaching, so a clash leaves the component with its old owner.
    if (!component->name_.empty() && FindComponent(component->name_))
        throw EComponentError("A component named " + component->name_ + " already exists");
    if (component->owner_) component->owner_->RemoveComponent(component);
    Insert(component);
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this) return;
    // The notice goes out while the component is still listed and owned; Remove unlinks it
    // afterwards.
    Notification(component, TOperation::opRemove);
    Remove(component);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        Remove(last);
        // Unlinking before delete leaves owner_ null in the child's destructor, so it skips
        // RemoveComponent and sends no opRemove.
        delete last;
    }
}

void TComponent::SetName(const std::string& name) {
    // A change of case only, "edit1" to "Edit1", passes the duplicate check below because SameText
    // matches the old name.
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name)) throw EComponentError("\"" + name + "\" is not a valid component name");
    if (owner_ && !SameText(name, name_) && owner_->FindComponent(name))
        throw EComponentError("A component named " + name + " already exists");
    name_ = name;
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Components of one owner hear of each other through their owner already.
    if (owner_ && component->owner_ == owner_) return;
    // Links go both ways, so whichever of the two is destroyed first tells the other.
    AddFreeNotifier(component);
    component->AddFreeNotifier(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    DropFreeNotifier(component);
    component->DropFreeNotifier(this);
}

void TComponent::Destroying() {
    // The flag stops a second descent when the destructor runs on a tree an owner already marked.
    if (state_ & csDestroying) return;
    state_ |= csDestroying;
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::Loaded() {
    state_ &= ~csLoading;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // The component going away is first unlinked from this one's free-notification list, so no
    // pointer to it stays behind.
    if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
    NotifyTree(component, operation);
}

void TComponent::NotifyTree(TComponent* component, TOperation operation) {
    // A handler may free components of this list: walk it by index from the end, re-checking
    // the count after every call.
    for (std::size_t i = components_.size(); i > 0;) {
        --i;
        components_[i]->Notification(component, operation);
        // With 5 children, if handling index 4 frees two, the size is 3: i becomes 3 and the walk
        // goes on at index 2.
        i = std::min(i, components_.size());
    }
}

// Insert and Remove change the list and owner_ without any notice; their callers send the notices.
void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
    EraseOne(components_, component);
    component->owner_ = nullptr;
}

void TComponent::AddFreeNotifier(TComponent* component) {
    // Duplicates are skipped, so one partner is notified once.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
}

void TComponent::DropFreeNotifier(TComponent* component) {
    EraseOne(freeNotifies_, component);
}

class TComponentLoader::Watch : public TComponentWatch {
public:
    // Every removal this watch hears drops the component from loaded, so Finish and the destructor
    // never touch a freed one.
    Watch() : TComponentWatch([this](TComponent* component) { EraseOne(loaded, component); }) {}
    std::vector<TComponent*> loaded;
};

TComponentLoader::TComponentLoader() = default;

TComponentLoader::~TComponentLoader() {
    if (!watch_) return;
    // Given up midway: the flags go, but no component is told it is loaded.
    for (TComponent* c : watch_->loaded) {
        c->EndReading();
        // The qualified call runs only the base Loaded, clearing csLoading without any derived
        // reaction.
        c->TComponent::Loaded();
    }
}

void TComponentLoader::Read(TComponent* component) {
    if (!watch_) watch_ = std::make_unique<Watch>();
    component->BeginLoading();
    watch_->loaded.push_back(component);
    // The watch has no owner, so FreeNotification links both ways and the watch hears when this
    // component is destroyed.
    watch_->FreeNotification(component);
}

void TComponentLoader::Finish() {
    if (!watch_) return;
    // Moved out first, so a Read inside a Loaded handler starts a fresh watch and the destructor
    // finds nothing left to undo.
    std::unique_ptr<Watch> watch = std::move(watch_);
    // All lose csReading before any Loaded, so each Loaded sees every component fully read.
    for (TComponent* c : watch->loaded) c->EndReading();
    // Loaded may free components that come later in the list.
    while (!watch->loaded.empty()) {
        TComponent* c = watch->loaded.front();
        watch->loaded.erase(watch->loaded.begin());
        // Unlinked before Loaded: if Loaded frees later components, the watch still drops them
        // from the list, and this one is not touched again.
        watch->RemoveFreeNotification(c);
        c->Loaded();
    }
}

}  // namespace parch
