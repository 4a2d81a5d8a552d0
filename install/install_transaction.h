// The installation's transaction as the setup program's parts share it.
//
// The sequence begins one when the destination is chosen and keeps it current through the
// progress dialog, the post-install actions and the commit; the progress dialog begins one
// of its own when it runs alone. Everything the parts install goes through the current
// transaction (engine/transaction.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/transaction.h"
#include "platform/core/cstring.h"

// Where journals and manifests live: $XDG_DATA_HOME/aqx.
std::string InstallStateFolder();

// A transaction begun for the script's installation into destination, current while this
// object lives and rolled back unless committed.
class OwnedTransaction {
  public:
    OwnedTransaction() = default;
    ~OwnedTransaction();
    OwnedTransaction(const OwnedTransaction&) = delete;
    OwnedTransaction& operator=(const OwnedTransaction&) = delete;

    // Checks destination against the script (the distribution folder, a tree copy's source)
    // and begins; false with why, a sentence for the user, when it may not.
    bool Begin(const CString& destination, std::string& why,
               aqx::Purpose purpose = aqx::Purpose::install);
    aqx::Transaction* operator->() { return m_transaction.get(); }
    explicit operator bool() const { return m_transaction != nullptr; }

    bool Commit(std::string& why);
    // Rolls back and logs what could not be put back.
    void RollBack();

  private:
    void End();

    std::unique_ptr<aqx::Transaction> m_transaction;
    std::optional<aqx::CurrentTransactionScope> m_scope;
};
