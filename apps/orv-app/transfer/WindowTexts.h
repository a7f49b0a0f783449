// What the copy and move windows say, on Linux and on the Mac alike: their titles, the progress
// window's heading and the conflict question's sentences. Each system lays them out, and says sizes
// and dates, in its own way.
#pragma once

#include <string>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app::texts {

// The folder chooser: "Şuraya kopyala" with "Kopyala", "Şuraya taşı" with "Taşı".
std::string chooserTitle(TransferOperation operation);
std::string chooserAccept(TransferOperation operation);

// The progress window: "Kopyalanıyor", and "“Belgeler” klasörüne kopyalanıyor".
std::string progressTitle(TransferOperation operation);
std::string progressHeading(TransferOperation operation, const std::string& destinationFolder);
inline constexpr const char* cancelling = "İptal ediliyor…";

// The conflict question: its title, "“Belgeler” klasöründe “a.txt” adında bir dosya zaten var.", what
// its answers do, and the names of its two sides ("Var olan:", "Kopyalanan:").
inline constexpr const char* conflictTitle = "Bu ad kullanılıyor";
std::string conflictHeading(const ConflictQuestion& question);
std::string conflictExplanation(TransferOperation operation, const ConflictQuestion& question);
inline constexpr const char* existingSide = "Var olan:";
std::string arrivingSide(TransferOperation operation);

}  // namespace orv::app::texts
