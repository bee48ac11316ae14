#pragma once

#include <string>
#include <vector>

// Readers of the device files. Each returns what it found, sorted; a line it
// cannot read is a test failure naming the file, the line and what was
// expected there.

// The nodes that `chown system system NODE` (or `chmod 0660 NODE`) names in an
// init script; |command| is the part before NODE.
std::vector<std::string> rcNodes(const std::string& path, const std::string& command);

// The program path of each `service NAME PATH` of an init script.
std::vector<std::string> rcServicePaths(const std::string& path);

// The rest of each init script line whose first word is |option|, e.g. "hal"
// for `class hal`.
std::vector<std::string> rcOptionValues(const std::string& path, const std::string& option);

// "package@version::IName instance" of each `interface` option of an init
// script's service blocks; one outside a service block is a failure.
std::vector<std::string> rcServiceInterfaces(const std::string& path);

// The /proc paths that genfs_contexts gives |type|.
std::vector<std::string> genfsProcPaths(const std::string& path, const std::string& type);

// The paths among |candidates| that a file_contexts entry of |type| matches.
std::vector<std::string> fileContextsMatches(const std::string& path, const std::string& type,
                                             const std::vector<std::string>& candidates);

// The names that hwservice_contexts gives |type|.
std::vector<std::string> hwserviceNames(const std::string& path, const std::string& type);

// The attributes that the `type TYPE, attribute, ...;` statement of a policy
// file gives |type|.
std::vector<std::string> typeAttributes(const std::string& path, const std::string& type);

// The names that a policy file declares: by `type NAME, ...;`, `attribute
// NAME;`, and `hal_attribute(NAME);`, which declares hal_NAME, hal_NAME_client
// and hal_NAME_server.
std::vector<std::string> policyDeclarations(const std::string& path);

// The names that the .te files of a policy folder declare.
std::vector<std::string> teDeclarations(const std::string& dir);

// The names that a policy folder's attributes file declares; none without one.
std::vector<std::string> attributesFileDeclarations(const std::string& dir);

// The files of a policy folder whose names end in "contexts".
std::vector<std::string> contextsFiles(const std::string& dir);

// "package@version::Interface" of a .hal file.
std::vector<std::string> halInterfaces(const std::string& path);

// Whether xmllint finds the file well-formed: {"well-formed"} or its complaint.
std::vector<std::string> xmlWellFormed(const std::string& path);

// The value of each text or attribute node that the XPath |query| selects.
std::vector<std::string> xmlValues(const std::string& path, const std::string& query);

// The commands of an init script's `on TRIGGER` sections, as init runs them:
// in file order (not sorted), each split into its words, e.g. {"chmod",
// "0660", "/proc/game_mode"}.
std::vector<std::vector<std::string>> rcTriggerCommands(const std::string& path,
                                                        const std::string& trigger);
