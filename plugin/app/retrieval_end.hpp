// The end of a retrieval: the day's counts, learned data saved, the sound.
#pragma once

namespace sparrel {

int FinishRetrieve(int received);

}  // namespace sparrel
