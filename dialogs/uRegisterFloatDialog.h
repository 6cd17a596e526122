#pragma once
// Enters the independent frame dialog ("TFFloat") in the dialog factory
// table. The authoring program calls it once at start.
void RegisterFloatDialog();
