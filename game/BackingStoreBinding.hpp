// The protected store's one process-wide setting, where its records live, held by whoever owns the
// storage for as long as it does: the app for its run, a test for its scene. When the binding goes, the
// store it replaced (or the in-memory one) is back, so no record is written to storage that is gone.
#pragma once

namespace platform {
class PreferenceStorage;
}

class BackingStoreBinding {
  public:
    explicit BackingStoreBinding(platform::PreferenceStorage& storage);
    ~BackingStoreBinding();
    BackingStoreBinding(const BackingStoreBinding&) = delete;
    BackingStoreBinding& operator=(const BackingStoreBinding&) = delete;

  private:
    platform::PreferenceStorage* _previous;
};
