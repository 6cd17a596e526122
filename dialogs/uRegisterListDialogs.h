#pragma once
// Enters the pick-one list (TFlist) and the error list (TFlistErr) in the
// dialog factory table. The authoring program calls it once at start.
void RegisterListDialogs();
