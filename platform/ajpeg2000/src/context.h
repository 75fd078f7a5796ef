#pragma once

#include "workspace.h"

/// The handle behind aj2k_context*: settings and working memory of one decoder.
struct aj2k_context {
    int maxThreads = 1;
    bool reuseMemory = false;
    ajpeg2000::Workspace workspace;
};
