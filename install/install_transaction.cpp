/*
 * Builds the transaction options from the setup script and the Windows and system folders, begins
 * the engine transaction, and keeps it current through a CurrentTransactionScope made from it. End
 * drops the scope before the transaction it was made from; Commit and RollBack both finish with
 * End, leaving the object empty and false.
 */
#include "install/install_transaction.h"

#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/core/xdg.h"
#include "script/paths.h"
#include "script/setup_script.h"

std::string InstallStateFolder() {
    return aqx::XdgDataHome() + "/aqx";
}

OwnedTransaction::~OwnedTransaction() {
    RollBack();
}

bool OwnedTransaction::Begin(const CString& destination, std::string& why, aqx::Purpose purpose) {
    // A transaction already held is rolled back first, so Begin may be called again on the same
    // object.
    RollBack();
    const CSetupScript& script = GetSetupScript();
    aqx::TransactionOptions options;
    options.purpose = purpose;
    CString name, from, source;
    script.GetValue("General", "Name", name);
    options.name = name.str();
    options.destination = destination.str();
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    options.windowsFolder = folder;
    GetSystemDirectoryA(folder, sizeof folder);
    options.systemFolder = folder;
    GetSourceFolder(source);
    options.sourceFolder = source.str();
    short copyMode = 0;
    script.GetShort("General", "CopyMode", copyMode);
    if (copyMode != 0) {
        script.GetValue("Copy", "From", from);
        options.copySource = (source + from).str();
    }
    options.stateFolder = InstallStateFolder();
    m_transaction = aqx::Transaction::Begin(options, why);
    if (!m_transaction)
        return false;
    // Made only once the transaction exists, since the scope is built from it.
    m_scope.emplace(*m_transaction);
    return true;
}

bool OwnedTransaction::Commit(std::string& why) {
    if (!m_transaction)
        return false;
    bool committed = m_transaction->Commit(why);
    End();
    return committed;
}

void OwnedTransaction::RollBack() {
    if (!m_transaction)
        return;
    for (const std::string& problem : m_transaction->RollBack())
        aqx::Log(aqx::LogLevel::error, "cannot undo: %s", problem.c_str());
    End();
}

void OwnedTransaction::End() {
    m_scope.reset();
    m_transaction.reset();
}
