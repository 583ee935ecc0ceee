// Records of the recording fake platform: each names which record it is, so the log can tell.
#pragma once

struct DisplayModeRecord {
    char Name[16];
};

struct InstanceGuard {
    int Id;
};

struct SettingsFile {
    int Id;
};
