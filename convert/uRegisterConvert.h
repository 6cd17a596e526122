#pragma once
// Installs what the converters offer the text engine: the plain-text and
// RTF converters through which a text box copies its selection as text or
// RTF and pastes foreign text. Each program calls it once at start-up.
void RegisterConvertServices();
