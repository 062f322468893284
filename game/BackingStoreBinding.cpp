/*
 * Saves the current store pointer before installing the new one and puts it back on destruction,
 * so nested bindings must end in reverse order.
 */
#include "game/BackingStoreBinding.hpp"

#include "game/SecurityPlayerPrefs.hpp"

BackingStoreBinding::BackingStoreBinding(platform::PreferenceStorage& storage)
    : _previous(SecurityPlayerPrefs::BackingStore()) {
    SecurityPlayerPrefs::SetBackingStore(&storage);
}

BackingStoreBinding::~BackingStoreBinding() {
    SecurityPlayerPrefs::SetBackingStore(_previous);
}
