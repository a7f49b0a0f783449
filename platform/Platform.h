// The one way from the extension's logic to the world outside it. Each member is one platform
// component; an implementation supplies all of them and outlives every object that holds this.
#pragma once

#include "platform/ApplicationSupport.h"
#include "platform/Bundle.h"
#include "platform/Collator.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/FileManager.h"
#include "platform/HostController.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/SystemSymbols.h"
#include "platform/Workspace.h"

namespace orv {

struct Platform {
    HostController& host;
    Workspace& workspace;
    DistributedNotificationCenter& notifications;
    Pasteboard& pasteboard;
    FileManager& fileManager;
    const ApplicationSupport& applicationSupport;
    Bundle& bundle;
    MainQueue& mainQueue;
    const Collator& collator;
    const SystemSymbols& symbols;
};

}  // namespace orv
