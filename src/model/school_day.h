// School-day keys: a school day runs from 04:00 to 03:59:59 the next morning
// and is named after the local date on which it begins ("2024-05-06").
#pragma once

#include <string>

#include "model/instant.h"

namespace tallywren {

std::string schoolDayKey(const Instant& t);

}  // namespace tallywren
