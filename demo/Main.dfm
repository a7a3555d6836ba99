object frmMain: TfrmMain
  Caption = 'OvixSmart demo application'
  ClientHeight = 603
  ClientWidth = 358
  ShowHint = True
  object OvixSmart1: OvixSmart
    AutoRead = True
    ErrorCount = 2
    ErrorLoggingCapability = True
    Firmware = 'WA460-10'
    Model = 'KESTREL KD0802HA'
    SelftestSupportShortExt = True
    Serial = 'S0A1J10LC07533'
  end
end
