object TestForm: TTestForm
  OnCreate = NoSuchMethod
end
