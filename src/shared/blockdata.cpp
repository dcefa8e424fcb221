/*
 * Defines the shared block data; before any block is read, IBYTE and BLKBUF read the all-zero
 * block.
 */
#include "shared/blockdata.h"

namespace prefscan {
constinit BlockBytes BLKBUF;
constinit const BlockValues IBYTE{BLKBUF};
std::int32_t IOFF = 0;
std::int32_t IREC = 0;
std::int32_t ITYPE = 0;
constinit PrefaceDigits IPREF;
std::int32_t MAXREC = 0;
bool EOFFLG = false;
std::int32_t IOS = 0;

}  // namespace prefscan
