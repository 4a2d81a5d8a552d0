// A folder of the distribution, listed for copying, and the bytes of its files.
//
// The walk lists the files of a folder before its subfolders, each in the order of their
// names without regard to case, and takes every subfolder, dotted names included. It never
// follows a symlink and passes over what is not a plain file or folder (a FIFO, a device),
// noting it, so a loop of links or a pipe with no writer cannot hold the installation up.
// Files are opened below the folder by plain names (beneath.h) and read in large pieces.
#pragma once

#include <string>
#include <vector>

#include "engine/job_runner.h"

namespace aqx {

struct SourceTree {
    std::string hostPath;
    std::vector<std::string> files;    // relative to hostPath, "/" between names, in walk order
    std::vector<std::string> skipped;  // names passed over, each with why
    std::string failure;    // why a folder could not be listed; files then lacks its part
    bool inBundle = false;  // a folder of the bundle setup runs from: its files are members
};

// Lists the tree at hostPath.
SourceTree ScanSourceTree(const std::string& hostPath);

class TreeSource : public JobSource {
  public:
    // A job's source is an index into tree.files.
    explicit TreeSource(const SourceTree& tree);
    ~TreeSource() override;
    std::unique_ptr<Worker> MakeWorker(std::string& why) override;

  private:
    const SourceTree& m_tree;
    int m_root;
};

}  // namespace aqx
