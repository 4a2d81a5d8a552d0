// The setup script store: Setup.ini read once into named sections of key/value pairs.
//
// Section names and keys compare exactly (case-sensitively). Values are never empty:
// storing an empty value removes the key. A section exists from the first time anything is
// stored in it. The store is never written back to disk.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/cstring.h"

class CStdioFile;

class CSetupScript : public CObject {
  public:
    // Reads the file into the store (adding to what it holds); false when the file cannot be
    // opened or read to its end. A compressed file is expanded into a temporary copy first;
    // one that does not expand whole fails the load.
    BOOL Load(LPCSTR path, BOOL compressed = FALSE);

    // Parses lines from an open text file into the store.
    void Parse(CStdioFile& file);

    // Empties value; true and the stored value when section and key exist.
    BOOL GetValue(LPCSTR section, LPCSTR key, CString& value, BOOL unescape = FALSE) const;
    // Creates the section if needed; an empty value removes the key. Always true.
    BOOL SetValue(LPCSTR section, LPCSTR key, LPCSTR value, BOOL escape = FALSE);
    // GetValue with the key number formatted as "%d".
    BOOL GetNumberedValue(LPCSTR section, short number, CString& value) const;
    // When the key exists: result = atoi(value) cut to 16 bits, and true. Otherwise false and
    // result stays untouched.
    BOOL GetShort(LPCSTR section, LPCSTR key, short& result) const;

    const CString& GetPath() const { return m_strPath; }
    // Section names in byte order.
    std::vector<CString> GetSectionNames() const;
    // The keys of a section, or null when the section does not exist.
    const CMapStringToString* GetSection(LPCSTR section) const;
    void RemoveAll();

  private:
    CString m_strPath;
    std::unordered_map<CString, CMapStringToString, CStringHash> m_sections;
    BOOL m_bCompressed = FALSE;
};

// The one store of the process.
CSetupScript& GetSetupScript();
